if (( ${+functions[compdef]} )); then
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
