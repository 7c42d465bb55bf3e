# powershell completion for @PROG@
#
# To load completions in the current session:
#   @PROG@ completion powershell | Out-String | Invoke-Expression
# To load them in every new session, add that line to your $PROFILE.

