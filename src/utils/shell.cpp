// Shell integration: the handoff file, the instructions and the wrapper scripts.
#include "utils/shell.h"

#include <optional>

#include "platform/env.h"
#include "platform/files.h"

namespace utils {

namespace {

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

constexpr std::string_view kFishInstructions =
    "To enable automatic directory switching, add this to your ~/.config/fish/config.fish:\n"
    "  tandrel shell-init fish | source\n"
    "  \n"
    "Then reload your shell:\n"
    "  source ~/.config/fish/config.fish";

// How every wrapper works: it makes an empty temporary file, runs the program with the
// file's path in TANDREL_HANDOFF_FILE and the terminal as all three standard streams
// (colours, the selector, the typed description and work's command all need it), then
// reads the whole file and changes to the folder in it. The output is never read, so
// nothing a command prints can move the shell; an older program that writes no file
// leaves the shell where it is. The folder is one word handed to the builtin (a user's
// cd function or alias never runs), and a relative one gets "./" in front so that
// CDPATH, "-" and names that look like options or stack entries mean nothing; a drive
// path (C:\... or C:/..., handed back by the Windows build under Git Bash or MSYS) is
// absolute there and goes as it stands. The file goes away whatever happens, ctrl-c
// included, and also when the terminal closes or the shell is told to end while the
// program runs (the shell then leaves without coming back to the function, so its exit
// handling removes the file). The program's status is returned.

constexpr std::string_view kBashWrapper = R"SH(# tandrel shell wrapper function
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
)SH";

constexpr std::string_view kZshWrapper = R"SH(# tandrel shell wrapper function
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
)SH";

// compdef exists only once compinit has run; when the wrapper is loaded before that,
// the completion is registered before the first prompt that follows compinit.
constexpr std::string_view kZshRegistration = R"SH(if (( ${+functions[compdef]} )); then
    compdef _tandrel tandrel
else
    _tandrel_register() {
        if (( ${+functions[compdef]} )); then
            compdef _tandrel tandrel
            add-zsh-hook -d precmd _tandrel_register
        fi
    }
    autoload -Uz add-zsh-hook && add-zsh-hook precmd _tandrel_register
fi
)SH";

// fish ends a function at ctrl-c, so the files still listed are removed after the
// command line has run, before the next prompt; and when fish exits, a closed terminal
// included. A request to end (TERM) kills fish without its exit event: while the program
// runs, a handler takes it, removes the files once the program is done, and ends fish
// as the signal would have.
constexpr std::string_view kFishWrapper = R"SH(# tandrel shell wrapper function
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
)SH";

// The variables are set for the program and put back afterwards; PowerShell runs the
// finally block on ctrl-c too.
constexpr std::string_view kPowerShellWrapper = R"SH(# tandrel shell wrapper function
function tandrel {
    # The program itself, not this function.
    $tandrelProgram = Get-Command -Name 'tandrel' -CommandType Application -ErrorAction Stop |
        Select-Object -First 1
    $tandrelFile = [System.IO.Path]::GetTempFileName()
    $tandrelOldWrapper = $env:TANDREL_SHELL_WRAPPER
    $tandrelOldFile = $env:TANDREL_HANDOFF_FILE
    $tandrelDir = ''
    $tandrelStatus = 1
    try {
        $env:TANDREL_SHELL_WRAPPER = '1'
        $env:TANDREL_HANDOFF_FILE = $tandrelFile
        & $tandrelProgram @args
        $tandrelStatus = $LASTEXITCODE
        $tandrelDir = [System.IO.File]::ReadAllText($tandrelFile)
    } finally {
        $env:TANDREL_SHELL_WRAPPER = $tandrelOldWrapper
        $env:TANDREL_HANDOFF_FILE = $tandrelOldFile
        Remove-Item -LiteralPath $tandrelFile -Force -ErrorAction SilentlyContinue
    }
    if ($tandrelDir) {
        Set-Location -LiteralPath $tandrelDir
    }
    $global:LASTEXITCODE = $tandrelStatus
}
)SH";

// The handoff file's path as the first look at the environment found it.
const std::optional<std::string>& handoffFile() {
  static const std::optional<std::string> file = []() -> std::optional<std::string> {
    std::string path = platform::Getenv(kHandoffFileVar);
    platform::Unsetenv(kHandoffFileVar);
    if (path.empty()) return std::nullopt;
    return path;
  }();
  return file;
}

}  // namespace

bool IsShellIntegrationActive() { return platform::Getenv(kShellWrapperVar) == "1"; }

std::string LoginShellName() {
  std::string shell = platform::Getenv("SHELL");
  return shell.empty() ? shell : platform::BaseName(shell);
}

std::string GetShellIntegrationInstructions() {
  std::string shell = LoginShellName();
  if (shell == "zsh") return std::string(kZshInstructions);
  if (shell == "fish") return std::string(kFishInstructions);
  return std::string(kBashInstructions);
}

void ClaimHandoffFile() { (void)handoffFile(); }

errors::Result<bool> HandOffToWrapper(const std::string& folder) {
  const std::optional<std::string>& file = handoffFile();
  if (!file) return false;
  if (errors::Status written = platform::WriteIntoOwnEmptyFile(*file, folder); !written) return written.error();
  return true;
}

std::string ShellWord(std::string_view word) {
  constexpr std::string_view kPlain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./@+=:,-";
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string_view::npos) return std::string(word);
  // Within single quotes only the quote itself ends the word: close, escape it, reopen.
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string_view DefaultInitShell() {
  // ZSH_VERSION reaches us only when the user exported it; SHELL names the login shell
  // wherever it is installed (Homebrew, Nix, /usr/local).
  if (!platform::Getenv("ZSH_VERSION").empty() || LoginShellName() == "zsh") return "zsh";
  return "bash";
}

std::string InitScript(std::string_view shell, std::string_view completion) {
  std::string_view wrapper = kBashWrapper;
  if (shell == "zsh") wrapper = kZshWrapper;
  if (shell == "fish") wrapper = kFishWrapper;
  if (shell == "powershell") wrapper = kPowerShellWrapper;
  std::string script = std::string(wrapper) + "\n" + std::string(completion);
  if (shell == "zsh") script += kZshRegistration;
  return script;
}

}  // namespace utils
