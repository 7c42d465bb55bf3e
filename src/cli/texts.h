// Every fixed text of the command-line parser: help and usage pieces, error
// messages, the parser's own commands and the shell completion scripts.
#pragma once

#include <string_view>

namespace cli::texts {

// Help and usage.
inline constexpr std::string_view kUsage = "Usage:";
inline constexpr std::string_view kFlagsInUseLine = " [flags]";
inline constexpr std::string_view kCommandInUseLine = " [command]";
inline constexpr std::string_view kAvailableCommands = "Available Commands:";
inline constexpr std::string_view kFlags = "Flags:";
inline constexpr std::string_view kMoreInformation =
    "Use \"{} [command] --help\" for more information about a command.";
inline constexpr std::string_view kHelpFlagName = "help";
inline constexpr char kHelpFlagShorthand = 'h';
inline constexpr std::string_view kHelpFlagUsage = "help for {}";
inline constexpr std::string_view kDefaultTrue = " (default true)";
// Command names are padded to this width in command lists, or to the longest name.
inline constexpr size_t kMinNamePadding = 11;

// Parser errors, written after kErrorPrefix and a blank.
inline constexpr std::string_view kErrorPrefix = "Error:";
inline constexpr std::string_view kUnknownCommand = "unknown command {} for {}";
inline constexpr std::string_view kDidYouMean = "\n\nDid you mean this?\n";
inline constexpr std::string_view kRunHelp = "Run '{} --help' for usage.\n";
// Written on standard error when Explorer started the program: its console would close
// before anyone could read a word.
inline constexpr std::string_view kDesktopStart =
    "This is a command line tool.\n\nYou need to open cmd.exe and run it from there.\n";
inline constexpr int kDesktopStartWaitSeconds = 5;
inline constexpr std::string_view kUnknownFlag = "unknown flag: --{}";
inline constexpr std::string_view kUnknownShorthand = "unknown shorthand flag: {} in -{}";
inline constexpr std::string_view kBadFlagSyntax = "bad flag syntax: {}";
inline constexpr std::string_view kInvalidBool =
    "invalid argument {} for {} flag: strconv.ParseBool: parsing {}: invalid syntax";
inline constexpr std::string_view kExactArgs = "accepts {} arg(s), received {}";
inline constexpr std::string_view kMinimumArgs = "requires at least {} arg(s), only received {}";
inline constexpr std::string_view kMaximumArgs = "accepts at most {} arg(s), received {}";
inline constexpr std::string_view kInvalidArg = "invalid argument {} for {}";
inline constexpr std::string_view kUnknownHelpTopic = "Unknown help topic {}\n";

// The help command.
inline constexpr std::string_view kHelpUse = "help [command]";
inline constexpr std::string_view kHelpShort = "Help about any command";
inline constexpr std::string_view kHelpLong = R"TXT(Help provides help for any command in the application.
Simply type {} help [path to command] for full details.)TXT";

// The completion command and the hidden request command its scripts call.
inline constexpr std::string_view kCompletionUse = "completion";
inline constexpr std::string_view kCompletionShort = "Generate the autocompletion script for the specified shell";
inline constexpr std::string_view kCompletionShellShort = "Generate the autocompletion script for {}";
inline constexpr std::string_view kNoDescriptionsFlag = "no-descriptions";
inline constexpr std::string_view kNoDescriptionsUsage = "disable completion descriptions";
inline constexpr std::string_view kCompleteRequestUse = "__complete [command-line]";
inline constexpr std::string_view kCompleteRequestShort =
    "Request shell completion choices for the specified command-line";

// Completion scripts, each a header of comments on how to load it and a body that the
// shell wrapper carries too. @PROG@ is the program's name, @FUNC@ the same name made
// fit for a shell function name, @DESCRIBE@ 1 to show descriptions, else 0.
// Each calls "@PROG@ __complete <words before the cursor> <word at the cursor>",
// which answers with one candidate per line ("name" or "name<TAB>description")
// and a last line ":<directive>" (bits: 1 error, 2 no space, 4 no file names).

inline constexpr std::string_view kBashScriptHeader = R"SH(# bash completion for @PROG@
#
# To load completions in the current shell:
#   source <(@PROG@ completion bash)
# To load them in every new shell, save the output as
# ~/.local/share/bash-completion/completions/@PROG@ (bash-completion),
# or in a file that your ~/.bashrc sources.

)SH";
inline constexpr std::string_view kBashScriptBody = R"SH(# The value of the word at the cursor as typed ($1: quotes and backslashes taken away)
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
)SH";

inline constexpr std::string_view kZshScriptHeader = R"SH(#compdef @PROG@
# zsh completion for @PROG@
#
# To load completions in the current shell (after compinit):
#   source <(@PROG@ completion zsh)
# To load them in every new shell, save the output as _@PROG@ in a folder of
# your $fpath.

)SH";
inline constexpr std::string_view kZshScriptBody = R"SH(_@FUNC@() {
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

)SH";
// Left out of the shell wrapper, which registers the function its own way.
inline constexpr std::string_view kZshScriptRegistration = R"SH(if [[ ${funcstack[1]} == _@FUNC@ ]]; then
    _@FUNC@ "$@"
else
    compdef _@FUNC@ @PROG@
fi
)SH";

inline constexpr std::string_view kFishScriptHeader = R"SH(# fish completion for @PROG@
#
# To load completions in the current shell:
#   @PROG@ completion fish | source
# To load them in every new shell, save the output as
# ~/.config/fish/completions/@PROG@.fish

)SH";
inline constexpr std::string_view kFishScriptBody = R"SH(function __@FUNC@_complete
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
)SH";

inline constexpr std::string_view kPowerShellScriptHeader = R"SH(# powershell completion for @PROG@
#
# To load completions in the current session:
#   @PROG@ completion powershell | Out-String | Invoke-Expression
# To load them in every new session, add that line to your $PROFILE.

)SH";
inline constexpr std::string_view kPowerShellScriptBody = R"SH(Register-ArgumentCompleter -Native -CommandName '@PROG@' -ScriptBlock {
    param($WordToComplete, $CommandAst, $CursorPosition)

    # The words before the cursor; the first is the program itself.
    $line = $CommandAst.Extent.ToString()
    $offset = $CursorPosition - $CommandAst.Extent.StartOffset
    if ($offset -lt $line.Length) { $line = $line.Substring(0, $offset) }
    $words = @($line.Trim() -split '\s+')
    # The program itself, not a function of the same name such as the shell wrapper.
    $program = Get-Command -Name $words[0] -CommandType Application -ErrorAction SilentlyContinue |
        Select-Object -First 1
    if (-not $program) { return }
    $rest = @()
    if ($words.Count -gt 1) { $rest = @($words[1..($words.Count - 1)]) }
    if ($rest.Count -eq 0 -or $line -match '\s$') { $rest += '' }
    # Before PowerShell 7.3 an empty argument is dropped unless written as '""'.
    if ($rest[-1] -eq '' -and ($PSVersionTable.PSVersion -lt [version]'7.3' -or $PSNativeCommandArgumentPassing -eq 'Legacy')) {
        $rest[-1] = '""'
    }

    $out = @(& $program __complete @rest 2>$null)
    if ($out.Count -eq 0) { return }
    if (-not ($out[-1] -match '^:(\d+)$')) { return }
    $directive = [int]$Matches[1]
    if ($directive -band 1) { return }
    $noSpace = ($directive -band 2) -ne 0
    $candidates = @()
    if ($out.Count -gt 1) { $candidates = $out[0..($out.Count - 2)] }
    foreach ($entry in $candidates) {
        $name, $description = $entry -split "`t", 2
        if (-not $name -or -not $name.StartsWith("$WordToComplete")) { continue }
        if (@DESCRIBE@ -eq 0 -or -not $description) { $description = $name }
        # Inserted as one literal word: a plain name or flag as it is, anything else in
        # single quotes, within which every kind of single quote is doubled.
        $word = $name
        if ($name -cnotmatch '^(\w[\w./:\\=+-]*|--?\w[\w-]*)$') {
            $word = "'" + ($name -replace "['\u2018-\u201B]", '$0$0') + "'"
        }
        $text = if ($noSpace) { $word } else { "$word " }
        [System.Management.Automation.CompletionResult]::new($text, $name, 'ParameterValue', $description)
    }
}
)SH";

}  // namespace cli::texts
