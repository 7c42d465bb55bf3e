Register-ArgumentCompleter -Native -CommandName '@PROG@' -ScriptBlock {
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
