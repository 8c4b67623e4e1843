# Bash completion for trevalo: options, and file names for the program and the input.

_trevalo() {
  local cur prev
  COMPREPLY=()
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}

  # The core count is a number: nothing sensible to offer.
  case $prev in
    -n | --cores) return 0 ;;
  esac

  # After "--" every argument is a path.
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == -- ]]; then
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return 0
    fi
  done

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W '-n --cores -t --table -c --csv -r --resolve -i --comments -h --help --' -- "$cur")
    return 0
  fi

  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -F _trevalo trevalo
