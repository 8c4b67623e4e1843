# Bash completion for trevalo-ukol: the command, the options, the report
# formats, and file names for the program and the exercise.

_trevalo_ukol() {
  local cur prev
  COMPREPLY=()
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}

  case $prev in
    -f | --format)
      mapfile -t COMPREPLY < <(compgen -W 'text json gradescope coderunner prairielearn' -- "$cur")
      return 0
      ;;
    # Numbers: nothing sensible to offer.
    --seed | --napoveda | -j | --jobs) return 0 ;;
    -o | --output)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return 0
      ;;
    --jen | --obraz) return 0 ;;
    --souhrn)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return 0
      ;;
    --json | --zpetna-vazba)
      compopt -o dirnames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return 0
      ;;
  esac

  # The command is the first word that is neither an option nor its value;
  # after "--" every word is one.
  local i word command= ended=
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ -z $ended ]]; then
      case $word in
        --) ended=1; continue ;;
        -f | --format | -o | --output | --json | --zpetna-vazba | --souhrn | --jen | --obraz | --seed | --napoveda | -j | --jobs)
          ((i++))
          continue
          ;;
        -*) continue ;;
      esac
    fi
    [[ -z $command ]] && command=$word
  done

  if [[ -z $ended && $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W '-f --format -o --output --json --zpetna-vazba --souhrn --jen --obraz --seed --napoveda -j --jobs -h --help -V --version --' -- "$cur")
    return 0
  fi
  if [[ -z $command ]]; then
    mapfile -t COMPREPLY < <(compgen -W 'over hodnot zmraz zkontroluj balicek platforma' -- "$cur")
    return 0
  fi

  # The platform is the word after "platforma".
  if [[ $command == platforma && $prev == platforma ]]; then
    mapfile -t COMPREPLY < <(compgen -W 'gradescope prairielearn coderunner' -- "$cur")
    return 0
  fi

  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -F _trevalo_ukol trevalo-ukol
