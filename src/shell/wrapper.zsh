# tandrel shell wrapper function
tandrel() {
    local tandrel_tmp='' tandrel_dir='' tandrel_rc=0

    {
        tandrel_tmp=$(command mktemp) || return 1
        # A closed terminal ends the shell on the spot; its exit hook removes the file.
        __tandrel_handoff_file=$tandrel_tmp
        TANDREL_SHELL_WRAPPER=1 TANDREL_HANDOFF_FILE=$tandrel_tmp command tandrel "$@"
        tandrel_rc=$?
        # The whole file: a folder name may end in a line break.
        IFS= read -r -d '' tandrel_dir 2>/dev/null <"$tandrel_tmp" || :
    } always {
        # Runs on ctrl-c too.
        if [ -n "$tandrel_tmp" ]; then
            command rm -f -- "$tandrel_tmp"
        fi
        __tandrel_handoff_file=''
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

typeset -g __tandrel_handoff_file=''
__tandrel_remove_handoff_file() {
    if [ -n "$__tandrel_handoff_file" ]; then
        command rm -f -- "$__tandrel_handoff_file"
    fi
}
autoload -Uz add-zsh-hook && add-zsh-hook zshexit __tandrel_remove_handoff_file
