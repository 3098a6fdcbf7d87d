#!/usr/bin/env bash
# fgprime --help, its manual page and its bash and zsh completions must name the same long
# options (and short ones with them) and the same values of --road and --format: an option
# added to or dropped from one of the four without the others fails here, in either direction.
#   tests/docs/check-options.sh FGPRIME PAGE BASH_COMPLETION ZSH_COMPLETION
set -euo pipefail
fgprime=$1 page=$2 bash_completion=$3 zsh_completion=$4

help=$("$fgprime" --help)

long_options() { grep -oE -- '--[a-z][a-z0-9-]*' | sort -u; }
# "-b,--bits" or "-b, --bits" as "-b --bits".
short_and_long() { grep -oE -- '(^|[^a-z-])-[a-z], ?--[a-z][a-z0-9-]*' | grep -oE -- '-[a-z]|--[a-z0-9-]+' |
  paste -d' ' - - | sort -u; }
# The values that help shows as "--road sieve|window", one a line.
help_values() { grep -oE -- "--$1 [a-z]+(\|[a-z]+)+" <<<"$help" | head -1 | cut -d' ' -f2 | tr '|' '\n' | sort -u; }

# The tags of the .TP items of one section of the page, as the reader sees them: the arguments
# of .BR and its kin run together, those of .B and .I with spaces, escapes and fonts removed.
page_tags() {
  awk -v section="$1" '
    function text(line,    macro, word, joined) {
      if (line !~ /^\./) return line
      macro = line; sub(/[ \t].*/, "", macro); sub(/^\.[A-Z]+[ \t]*/, "", line)
      joined = ""
      while (line != "") {
        if (line ~ /^"/) { match(line, /^"[^"]*"?/); word = substr(line, 2, RLENGTH - 1); sub(/"$/, "", word) }
        else { match(line, /^[^ \t]+/); word = substr(line, 1, RLENGTH) }
        line = substr(line, RLENGTH + 1); sub(/^[ \t]+/, "", line)
        joined = joined (joined != "" && length(macro) == 2 ? " " : "") word
      }
      return joined
    }
    /^\.SH/ { inside = ($2 == section); next }
    inside && tagged { print text($0); tagged = 0 }
    inside && /^\.TP/ { tagged = 1 }' "$page" |
    sed -E 's/\\-/-/g; s/\\f[BIRP]//g; s/\\~/ /g'
}

# What the bash completion offers after the words given.
bash_offers() {
  bash -c 'source "$1"; shift; COMP_WORDS=(fgprime "$@"); COMP_CWORD=$#; _fgprime
           printf "%s\n" "${COMPREPLY[@]}"' _ "$bash_completion" "$@" | sed '/^$/d' | sort -u
}

zsh_code=$(grep -v '^[[:space:]]*#' "$zsh_completion")
# The values of an option's "--road=[...]:road:(sieve window)" entry.
zsh_values() { sed -nE "s/.*--$1=\[[^]]*\]:[^:]*:\(([^)]*)\).*/\1/p" <<<"$zsh_code" | tr ' ' '\n' | sort -u; }
# "{-b+,--bits=}" as "-b --bits".
zsh_short_and_long() { grep -oE -- '\{-[a-z]\+?,--[a-z0-9-]+=?\}' <<<"$zsh_code" | tr -d '{}+=' | tr ',' ' ' | sort -u; }

failed=0
# agree WHAT WHERE EXPECTED ACTUAL: EXPECTED is what --help says.
agree() {
  local missing extra
  missing=$(comm -23 <(printf '%s\n' "$3" | sed '/^$/d') <(printf '%s\n' "$4" | sed '/^$/d') | tr '\n' ' ')
  extra=$(comm -13 <(printf '%s\n' "$3" | sed '/^$/d') <(printf '%s\n' "$4" | sed '/^$/d') | tr '\n' ' ')
  if [ -n "$missing" ]; then echo "$2 lacks $1 that --help names: $missing"; failed=1; fi
  if [ -n "$extra" ]; then echo "$2 names $1 that --help lacks: $extra"; failed=1; fi
  return 0
}

options=$(long_options <<<"$help")
[ -n "$options" ] || { echo "fgprime --help names no long option"; exit 1; }
pairs=$(grep -E '^ +-' <<<"$help" | short_and_long)

agree "long options" "the page's OPTIONS" "$options" "$(page_tags OPTIONS | long_options)"
agree "short options" "the page's OPTIONS" "$pairs" "$(page_tags OPTIONS | short_and_long)"
agree "roads" "the page's ROADS" "$(help_values road)" "$(page_tags ROADS | sort -u)"
agree "formats" "the page's FORMATS" "$(help_values format)" "$(page_tags FORMATS | sort -u)"

bash -n "$bash_completion"
agree "long options" "the bash completion after --" "$options" "$(bash_offers --)"
agree "roads" "the bash completion after --road" "$(help_values road)" "$(bash_offers --road '')"
agree "formats" "the bash completion after --format" "$(help_values format)" "$(bash_offers --format '')"

zsh -n "$zsh_completion"
agree "long options" "the zsh completion" "$options" "$(long_options <<<"$zsh_code")"
agree "short options" "the zsh completion" "$pairs" "$(zsh_short_and_long)"
agree "roads" "the zsh completion of --road" "$(help_values road)" "$(zsh_values road)"
agree "formats" "the zsh completion of --format" "$(help_values format)" "$(zsh_values format)"

if [ "$failed" -ne 0 ]; then
  echo "check-options: fgprime --help, $page and the completions disagree (above)"
  exit 1
fi
echo "check-options: --help, the page and both completions name the same $(wc -l <<<"$options") long options"
