# tandrel shell wrapper function
function tandrel --description 'Run tandrel and move into the folder it hands back'
    set -l tandrel_tmp (command mktemp)
    or return 1
    set -g __tandrel_handoff_files $__tandrel_handoff_files $tandrel_tmp
    function __tandrel_on_term --on-signal TERM
        __tandrel_remove_handoff_files
        kill -s TERM $fish_pid
    end
    TANDREL_SHELL_WRAPPER=1 TANDREL_HANDOFF_FILE=$tandrel_tmp command tandrel $argv
    set -l tandrel_rc $status
    functions -e __tandrel_on_term
    # The whole file: a folder name may end in a line break.
    set -l tandrel_dir (string collect -N <$tandrel_tmp)
    command rm -f -- $tandrel_tmp
    if set -l tandrel_index (contains -i -- $tandrel_tmp $__tandrel_handoff_files)
        set -e __tandrel_handoff_files[$tandrel_index]
    end

    if test -n "$tandrel_dir"
        if not string match -qr -- '^(/|[A-Za-z]:[\\\\/])' $tandrel_dir
            set tandrel_dir ./$tandrel_dir
        end
        set -l tandrel_from $PWD
        builtin cd -- $tandrel_dir
        or return
        # As fish's own cd does, so that "cd -" and prevd lead back.
        set -g -a dirprev $tandrel_from
        set -e dirnext
    end
    return $tandrel_rc
end

function __tandrel_remove_handoff_files --on-event fish_postexec --on-event fish_exit
    if set -q __tandrel_handoff_files[1]
        command rm -f -- $__tandrel_handoff_files
        set -e __tandrel_handoff_files
    end
    # Gone with the run; fish goes back to its own handling of TERM.
    functions -e __tandrel_on_term
end
