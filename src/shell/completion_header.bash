# bash completion for @PROG@
#
# To load completions in the current shell:
#   source <(@PROG@ completion bash)
# To load them in every new shell, save the output as
# ~/.local/share/bash-completion/completions/@PROG@ (bash-completion),
# or in a file that your ~/.bashrc sources.

