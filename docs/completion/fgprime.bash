# bash completion for fgprime: its options, the values of --road and --format, and the file
# after --r @. Self-contained, so that it works with or without the bash-completion package.

_fgprime() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # bash splits "--format=js" at the "=" into three words, unless COMP_WORDBREAKS lacks "=".
    local prefix=
    if [[ $cur == --*=* ]]; then
        prefix=${cur%%=*}= prev=${cur%%=*} cur=${cur#*=}
    elif [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi

    local IFS=$'\n'
    case $prev in
        --road)
            COMPREPLY=($(compgen -P "$prefix" -W $'sieve\nwindow' -- "$cur"))
            return
            ;;
        --format)
            COMPREPLY=($(compgen -P "$prefix" -W $'text\njson\npem\nmoduli' -- "$cur"))
            return
            ;;
        -r | --r)
            # @FILE reads R from FILE, @- from standard input.
            if [[ $cur == @* ]]; then
                COMPREPLY=($(compgen -f -- "${cur#@}"))
                COMPREPLY=("${COMPREPLY[@]/#/@}")
                compopt -o nospace 2>/dev/null
            fi
            return
            ;;
        -b | --bits | --p-bits | --q-bits | -s | --s | -n | --count | --first | -j | --jobs | \
            --seed | --max-seconds)
            return  # a number: nothing to offer
            ;;
    esac

    if [[ $cur == -* ]]; then
        local options=(--bits --p-bits --q-bits --r --s --count --first --jobs --seed --road
                       --format --quiet --progress --max-seconds --help --version)
        COMPREPLY=($(compgen -W "${options[*]}" -- "$cur"))
    fi
}
complete -F _fgprime fgprime
