# fish completion for @PROG@
#
# To load completions in the current shell:
#   @PROG@ completion fish | source
# To load them in every new shell, save the output as
# ~/.config/fish/completions/@PROG@.fish

