# The value of the word at the cursor as typed ($1: quotes and backslashes taken away)
# into the caller's value; into quote the quote it leaves open (' or " or nothing), and
# into before the value of what comes ahead of that quote, where bash inserts from.
__@FUNC@_unquote() {
    local word=$1 c
    value='' quote='' before=''
    while [[ -n $word ]]; do
        c=${word:0:1}
        word=${word:1}
        if [[ $quote == "'" ]]; then
            if [[ $c == "'" ]]; then
                quote=''
            else
                value+=$c
            fi
        elif [[ $quote == '"' ]]; then
            if [[ $c == '"' ]]; then
                quote=''
            elif [[ $c == "\\" && $word == [\$\`\"\\]* ]]; then
                value+=${word:0:1}
                word=${word:1}
            else
                value+=$c
            fi
        elif [[ $c == "'" || $c == '"' ]]; then
            quote=$c
            before=$value
        elif [[ $c == "\\" ]]; then
            value+=${word:0:1}
            word=${word:1}
        else
            value+=$c
        fi
    done
}

# $1 quoted for the place the word at the cursor leaves it in ($quote and $before, as
# __@FUNC@_unquote set them), into the caller's quoted: bash inserts a candidate as it
# stands, so a name must never be read as code, however it is spelt.
__@FUNC@_quote() {
    local rest=${1:${#before}} c
    case $quote in
        "'")
            # Within single quotes only the quote itself ends the word.
            quoted=${rest//"'"/"'\''"}
            ;;
        '"')
            # Within double quotes, $ ` " \ are escaped; ! closes them around a
            # single-quoted ! so that history expansion never sees it.
            quoted=''
            while [[ -n $rest ]]; do
                c=${rest:0:1}
                rest=${rest:1}
                case $c in
                    [\$\`\"\\]) quoted+="\\$c" ;;
                    '!') quoted+="\"'!'\"" ;;
                    *) quoted+=$c ;;
                esac
            done
            ;;
        *)
            printf -v quoted '%q' "$1"
            ;;
    esac
}

__@FUNC@_complete() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local program=${COMP_WORDS[0]}
    # Bash hands over the words as typed, so a leading ~ is still there.
    # shellcheck disable=SC2088
    if [[ $program == "~/"* ]]; then
        program=$HOME/${program#"~/"}
    fi

    COMPREPLY=()
    local value quote before quoted
    __@FUNC@_unquote "$cur"
    local out
    # "command" runs the program itself, not a shell function of the same name.
    out=$(command "$program" __complete "${COMP_WORDS[@]:1:COMP_CWORD-1}" "$value" 2>/dev/null) || return 0

    local -a lines=()
    local line
    while IFS= read -r line; do
        lines+=("$line")
    done <<<"$out"
    local last=${lines[${#lines[@]}-1]}
    if [[ ! $last =~ ^:[0-9]+$ ]]; then
        return 0
    fi
    local directive=${last#:}
    unset "lines[${#lines[@]}-1]"

    if (( directive & 1 )); then
        compopt +o default 2>/dev/null
        return 0
    fi
    if (( directive & 2 )); then
        compopt -o nospace 2>/dev/null
    fi
    if (( directive & 4 )); then
        compopt +o default 2>/dev/null
    fi

    # Each name as it is to be inserted, and its description ("" for none).
    local -a names=() descriptions=()
    local name
    local -i longest=0
    for line in "${lines[@]}"; do
        name=${line%%$'\t'*}
        if [[ -n $name && $name == "$value"* ]]; then
            __@FUNC@_quote "$name"
            names+=("$quoted")
            if [[ $line == *$'\t'* ]]; then
                descriptions+=("${line#*$'\t'}")
            else
                descriptions+=("")
            fi
            if (( ${#quoted} > longest )); then
                longest=${#quoted}
            fi
        fi
    done

    # Descriptions only where bash lists the candidates: a single candidate, or a
    # menu cycling through them, must insert the bare name.
    local -i describe=@DESCRIBE@
    if (( ${#names[@]} < 2 )) || [[ ${COMP_TYPE-} == 37 || ${COMP_TYPE-} == 42 ]]; then
        describe=0
    fi
    local -i columns=${COLUMNS:-80}
    local entry
    local -i i
    for (( i = 0; i < ${#names[@]}; i++ )); do
        name=${names[i]}
        if (( describe )) && [[ -n ${descriptions[i]} ]]; then
            printf -v entry '%-*s  (%s)' "$longest" "$name" "${descriptions[i]}"
            # One screen line per candidate.
            if (( columns > longest + 8 && ${#entry} > columns - 1 )); then
                entry="${entry:0:columns-5}...)"
            fi
            COMPREPLY+=("$entry")
        else
            COMPREPLY+=("$name")
        fi
    done
}

complete -o default -F __@FUNC@_complete @PROG@
