// The directory handoff, and the shell wrapper that turns its "cd" line into a move.
#include "utils/shell.h"

#include "platform/env.h"
#include "ui/console.h"

namespace utils {

namespace {

constexpr std::string_view kNote = "💡 Note: Shell integration is not active.";

constexpr std::string_view kZshInstructions =
    "To enable automatic directory switching, add this to your ~/.zshrc:\n"
    "  eval \"$(tandrel shell-init)\"\n"
    "  \n"
    "Then reload your shell:\n"
    "  source ~/.zshrc";

constexpr std::string_view kBashInstructions =
    "To enable automatic directory switching, add this to your ~/.bashrc:\n"
    "  eval \"$(tandrel shell-init)\"\n"
    "  \n"
    "Then reload your shell:\n"
    "  source ~/.bashrc";

// How both wrappers move the shell: the last line of the program's output that begins
// with "cd " names the folder. The folder is one quoted word handed to the builtin (a
// user's cd function or alias never runs), and a relative one gets "./" in front so that
// CDPATH, "-" and names that look like options or directory-stack entries mean nothing.
// The temporary file goes away whatever happens: in bash ctrl-c is held off the function
// (the program still gets it) until the file is removed; zsh has "always" for that.

constexpr std::string_view kBashScript = R"SH(# tandrel shell wrapper function
tandrel() {
    case "${1-}" in
        cleanup|info|shell-init)
            TANDREL_SHELL_WRAPPER=1 command tandrel "$@"
            ;;
        list|create|*)
            local tandrel_tmp='' tandrel_dir='' tandrel_rc=0 tandrel_trap=''

            # Keep ctrl-c from leaving the function before the temporary file is gone.
            tandrel_trap=$(trap -p INT)
            trap : INT
            if tandrel_tmp=$(command mktemp); then
                # Need to preserve stdin for interactive input, then capture cd command
                TANDREL_SHELL_WRAPPER=1 command tandrel "$@" | command tee -i -- "$tandrel_tmp"
                tandrel_rc=${PIPESTATUS[0]}
                tandrel_dir=$(LC_ALL=C command sed -n 's/^cd //p' "$tandrel_tmp" 2>/dev/null | command tail -n 1)
                command rm -f -- "$tandrel_tmp"
            else
                tandrel_rc=1
            fi
            trap - INT
            if [ -n "$tandrel_trap" ]; then
                eval "$tandrel_trap"
            fi

            if [ -n "$tandrel_dir" ]; then
                case $tandrel_dir in
                    /*) ;;
                    *) tandrel_dir=./$tandrel_dir ;;
                esac
                builtin cd -- "$tandrel_dir" || return
            fi
            return "$tandrel_rc"
            ;;
    esac
}

_tandrel_completions() {
    local cur='' word='' line=''
    cur=${COMP_WORDS[COMP_CWORD]-}
    COMPREPLY=()
    if [ "$COMP_CWORD" -eq 2 ] && { [ "${COMP_WORDS[1]}" = cleanup ] || [ "${COMP_WORDS[1]}" = switch ]; }; then
        while IFS= read -r line; do
            case $line in
                :*) continue ;;
            esac
            line=${line%%$'\t'*}
            case $line in
                "$cur"*) [ -n "$line" ] && COMPREPLY+=("$line") ;;
            esac
        done < <(TANDREL_SHELL_WRAPPER=1 command tandrel __complete "${COMP_WORDS[1]}" "$cur" </dev/null 2>/dev/null)
    elif [ "$COMP_CWORD" -eq 1 ]; then
        for word in list cleanup create info shell-init; do
            case $word in
                "$cur"*) COMPREPLY+=("$word") ;;
            esac
        done
    fi
}

if [ -n "${BASH_VERSION-}" ]; then
    complete -F _tandrel_completions tandrel
fi
)SH";

constexpr std::string_view kZshScript = R"SH(# tandrel shell wrapper function
tandrel() {
    case "${1-}" in
        cleanup|info|shell-init)
            TANDREL_SHELL_WRAPPER=1 command tandrel "$@"
            ;;
        list|create|*)
            local tandrel_tmp='' tandrel_dir='' tandrel_rc=0

            {
                tandrel_tmp=$(command mktemp) || return 1
                TANDREL_SHELL_WRAPPER=1 command tandrel "$@" | command tee -i -- "$tandrel_tmp"
                # The first element whatever KSH_ARRAYS says.
                tandrel_rc=${pipestatus[@]:0:1}
                tandrel_dir=$(LC_ALL=C command sed -n 's/^cd //p' "$tandrel_tmp" 2>/dev/null | command tail -n 1)
            } always {
                # Runs on ctrl-c too.
                if [ -n "$tandrel_tmp" ]; then
                    command rm -f -- "$tandrel_tmp"
                fi
            }

            if [ -n "$tandrel_dir" ]; then
                case $tandrel_dir in
                    /*) ;;
                    *) tandrel_dir=./$tandrel_dir ;;
                esac
                builtin cd -- "$tandrel_dir" || return
            fi
            return "$tandrel_rc"
            ;;
    esac
}

_tandrel() {
    local -a commands sessions
    local line
    commands=(
        'list:List all sessions'
        'cleanup:Clean up a session'
        'create:Create a new session'
        'info:Show session info'
        'shell-init:Initialize shell integration'
    )

    if (( CURRENT == 3 )) && [[ $words[2] == (cleanup|switch) ]]; then
        for line in "${(@f)$(TANDREL_SHELL_WRAPPER=1 command tandrel __complete "$words[2]" "$words[CURRENT]" </dev/null 2>/dev/null)}"; do
            [[ -z $line || $line == :* ]] && continue
            line=${line%%$'\t'*}
            sessions+=("${line//:/\\:}")
        done
        _describe -t sessions 'session' sessions
    elif (( CURRENT == 2 )); then
        _describe -t commands 'tandrel command' commands
    fi
}

if (( ${+functions[compdef]} )); then
    compdef _tandrel tandrel
fi
)SH";

}  // namespace

bool IsShellIntegrationActive() { return platform::Getenv("TANDREL_SHELL_WRAPPER") == "1"; }

bool LoginShellIsZsh() {
  std::string shell = platform::Getenv("SHELL");
  return shell == "/bin/zsh" || shell == "/usr/bin/zsh";
}

std::string GetShellIntegrationInstructions() {
  return std::string(LoginShellIsZsh() ? kZshInstructions : kBashInstructions);
}

void HandoffDirectory(const std::string& folder, InstructionsStyle style) {
  ui::Plain("\ncd " + folder + "\n");
  if (IsShellIntegrationActive()) return;
  ui::PlainLine();
  if (style == InstructionsStyle::InfoFormatNote) {
    ui::Infof("{}", kNote);
  } else {
    ui::Info(kNote);
  }
  if (style == InstructionsStyle::Plain) {
    ui::PlainLine(GetShellIntegrationInstructions());
  } else {
    ui::Info(GetShellIntegrationInstructions());
  }
}

std::string ShellWord(std::string_view word) {
  constexpr std::string_view kPlain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./@+=:,-";
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string_view::npos) return std::string(word);
  // Within single quotes only the quote itself ends the word: close, escape it, reopen.
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string_view BashInitScript() { return kBashScript; }
std::string_view ZshInitScript() { return kZshScript; }

}  // namespace utils
