#compdef @PROG@
# zsh completion for @PROG@
#
# To load completions in the current shell (after compinit):
#   source <(@PROG@ completion zsh)
# To load them in every new shell, save the output as _@PROG@ in a folder of
# your $fpath.

