# tandrel shell wrapper function
tandrel() {
    local tandrel_file='' tandrel_once='' tandrel_dir='' tandrel_rc=0

    {
        if (( ZSH_SUBSHELL )); then
            # A subshell (a pipeline, $(...), a job in the background) makes a file for
            # the call alone, so that calls running side by side never share one.
            tandrel_file=$(command mktemp) || return 1
            tandrel_once=$tandrel_file
        else
            # The shell's own file, made once and emptied for each call.
            __tandrel_handoff_ready || return 1
            tandrel_file=$__tandrel_handoff_file
        fi
        TANDREL_SHELL_WRAPPER=1 TANDREL_HANDOFF_FILE=$tandrel_file command tandrel "$@"
        tandrel_rc=$?
        # The whole file, while it is still the one handed over: a folder name may end
        # in a line break.
        if __tandrel_own_file "$tandrel_file"; then
            IFS= read -r -d '' tandrel_dir 2>/dev/null <"$tandrel_file" || :
        fi
    } always {
        # Runs on ctrl-c too.
        if [ -n "$tandrel_once" ]; then
            command rm -f -- "$tandrel_once"
        fi
    }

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
    [[ -f $1 && ! -L $1 && -O $1 ]]
}

# The shell's handoff file, empty: made by the first call (private, in the temporary
# folder), and again when it has gone or something else stands in its place; removed
# when the shell exits, by a zshexit hook beside the user's own. Only builtins once the
# file is there.
typeset -g __tandrel_handoff_file
__tandrel_handoff_ready() {
    emulate -L zsh
    if [[ -z $__tandrel_handoff_file ]] || ! __tandrel_own_file $__tandrel_handoff_file; then
        __tandrel_handoff_file=$(command mktemp) || return 1
    fi
    : >| $__tandrel_handoff_file
    if (( ! ${zshexit_functions[(Ie)__tandrel_remove_handoff_file]:-0} )); then
        autoload -Uz add-zsh-hook && add-zsh-hook zshexit __tandrel_remove_handoff_file
    fi
}

__tandrel_remove_handoff_file() {
    if [ -n "$__tandrel_handoff_file" ]; then
        command rm -f -- "$__tandrel_handoff_file"
    fi
}
