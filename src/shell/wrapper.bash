# tandrel shell wrapper function
tandrel() {
    local tandrel_tmp='' tandrel_dir='' tandrel_rc=0 tandrel_trap='' tandrel_exit=''

    # Keep ctrl-c from leaving the function before the temporary file is gone.
    tandrel_trap=$(trap -p INT EXIT)
    trap : INT
    if tandrel_tmp=$(command mktemp); then
        # A closed terminal ends the shell on the spot, through its exit trap: that removes
        # the file, then does what the user's own exit trap does.
        tandrel_exit=$(trap -p EXIT)
        tandrel_exit=${tandrel_exit#"trap -- "}
        eval "tandrel_exit=${tandrel_exit% EXIT}"
        # shellcheck disable=SC2064
        trap "command rm -f -- $(printf '%q' "$tandrel_tmp")
$tandrel_exit" EXIT
        TANDREL_SHELL_WRAPPER=1 TANDREL_HANDOFF_FILE=$tandrel_tmp command tandrel "$@"
        tandrel_rc=$?
        # The whole file: a folder name may end in a line break.
        IFS= read -r -d '' tandrel_dir 2>/dev/null <"$tandrel_tmp" || :
        command rm -f -- "$tandrel_tmp"
    else
        tandrel_rc=1
    fi
    trap - INT EXIT
    if [ -n "$tandrel_trap" ]; then
        eval "$tandrel_trap"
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
