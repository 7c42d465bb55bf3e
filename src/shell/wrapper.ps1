# tandrel shell wrapper function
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
