# tandrel shell wrapper function
tandrel() {
    local tandrel_file='' tandrel_once='' tandrel_dir='' tandrel_rc=0

    if [ "$BASHPID" = "$$" ]; then
        # The shell's own file, made once and emptied for each call.
        __tandrel_handoff_ready || return 1
        tandrel_file=$__tandrel_handoff_file
    else
        # A subshell (a pipeline, $(...), a job in the background) makes a file for the
        # call alone, so that calls running side by side never share one.
        tandrel_file=$(command mktemp) || return 1
        tandrel_once=$tandrel_file
    fi
    TANDREL_SHELL_WRAPPER=1 TANDREL_HANDOFF_FILE=$tandrel_file command tandrel "$@"
    tandrel_rc=$?
    # The whole file, while it is still the one handed over: a folder name may end in a
    # line break.
    if __tandrel_own_file "$tandrel_file"; then
        IFS= read -r -d '' tandrel_dir 2>/dev/null <"$tandrel_file" || :
    fi
    if [ -n "$tandrel_once" ]; then
        command rm -f -- "$tandrel_once"
    fi

    if [ -n "$tandrel_dir" ]; then
        case $tandrel_dir in
            /*|[A-Za-z]:[\\/]*) ;;
            *) tandrel_dir=./$tandrel_dir ;;
        esac
        builtin cd -- "$tandrel_dir" || return
    fi
    return "$tandrel_rc"
}

# Whether $1 is a regular file of the user's, not a link to one.
__tandrel_own_file() {
    [ -f "$1" ] && [ ! -L "$1" ] && [ -O "$1" ]
}

# The shell's handoff file, empty: made by the first call (private, in the temporary
# folder), and again when it has gone or something else stands in its place; removed
# when the shell exits, by the exit trap. Only builtins once the file is there.
__tandrel_handoff_ready() {
    local listing='' made=''
    if [ -z "${__tandrel_handoff_file-}" ] || ! __tandrel_own_file "$__tandrel_handoff_file"; then
        __tandrel_handoff_file=$(command mktemp) || return 1
        made=1
    fi
    __tandrel_list_exit_trap
    if [ -n "$made" ] || [ "$listing" != "${__tandrel_exit_listing-}" ]; then
        __tandrel_chain_exit_trap "$listing"
    fi
}

# Puts the file's removal in front of the exit trap listed in $1 (as trap -p prints it),
# in place of an earlier one of ours: the user's own exit trap is kept and still runs.
# A closed terminal ends the shell through it too.
__tandrel_chain_exit_trap() {
    local code='' removal=''
    if [ -n "$1" ]; then
        code=${1#"trap -- "}
        code=${code%" EXIT"$'\n'}
        eval "code=$code"
    fi
    if [ -n "${__tandrel_exit_removal-}" ]; then
        code=${code#"$__tandrel_exit_removal"}
        code=${code#$'\n'}
    fi
    printf -v removal 'command rm -f -- %q' "$__tandrel_handoff_file"
    trap -- "$removal${code:+$'\n'$code}" EXIT
    __tandrel_exit_removal=$removal
    local listing=''
    __tandrel_list_exit_trap
    __tandrel_exit_listing=$listing
}

# The exit trap as trap -p lists it, into the caller's listing: read back through the
# handoff file, which is left empty. The file is emptied before it is written: a file
# emptied and written in one go is written out to disk when it is closed (ext4), which
# costs more than all the rest of the wrapper.
__tandrel_list_exit_trap() {
    : >|"$__tandrel_handoff_file"
    { trap -p EXIT; } >>"$__tandrel_handoff_file"
    IFS= read -r -d '' listing <"$__tandrel_handoff_file" || :
    : >|"$__tandrel_handoff_file"
}
