function __@FUNC@_complete
    set -l words (commandline -opc)
    # The word at the cursor as typed may hold quotes and escapes: its value is asked for.
    set -l current (commandline -ct | string unescape)
    set -l program $words[1]
    set -e words[1]
    # "command" runs the program itself, not a function of the same name.
    set -l out (command $program __complete $words $current 2>/dev/null)
    or return
    test (count $out) -gt 0
    or return
    set -l directive (string replace -r '^:' '' -- $out[-1])
    string match -qr '^[0-9]+$' -- $directive
    or return
    set -e out[-1]
    if test (math "$directive % 2") -eq 1
        return
    end
    if test (count $out) -gt 0
        if test @DESCRIBE@ -eq 1
            printf '%s\n' $out
        else
            string replace -r '\t.*' '' -- $out
        end
    else if test (math "floor($directive / 4) % 2") -eq 0
        __fish_complete_path $current
    end
end

complete -c @PROG@ -e
complete -c @PROG@ -f -a '(__@FUNC@_complete)'
