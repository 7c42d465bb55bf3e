_@FUNC@() {
    local program=${(Q)words[1]}
    if [[ $program == "~/"* ]]; then
        program=$HOME/${program#"~/"}
    fi
    # The word at the cursor with the quote it leaves open closed, so that (Q) takes its
    # value whatever the quoting.
    local current=${words[CURRENT]}${compstate[quote]}
    local out
    # "command" runs the program itself, not a shell function of the same name.
    out=$(command "$program" __complete "${(@Q)words[2,CURRENT-1]}" "${(Q)current}" 2>/dev/null) || return 1

    local -a lines
    lines=("${(@f)out}")
    local last=${lines[-1]}
    [[ $last == :<-> ]] || return 1
    local -i directive=${last#:}
    lines[-1]=()
    (( directive & 1 )) && return 1

    local -a candidates
    local line name
    for line in "${lines[@]}"; do
        name=${line%%$'\t'*}
        [[ -n $name ]] || continue
        # _describe splits each entry at its first unescaped colon.
        name=${name//:/\\:}
        if (( @DESCRIBE@ )) && [[ $line == *$'\t'* ]]; then
            candidates+=("$name:${line#*$'\t'}")
        else
            candidates+=("$name")
        fi
    done

    if (( ${#candidates} )); then
        if (( directive & 2 )); then
            _describe -t values '@PROG@' candidates -S ''
        else
            _describe -t values '@PROG@' candidates
        fi
        return
    fi
    if (( ! (directive & 4) )); then
        _files
    fi
}

