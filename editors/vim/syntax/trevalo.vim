" Vim syntax file
" Language: trevalo (programs for the trevalo vector machine)
" Files:    *.trv (see ftdetect/trevalo.vim); for other files use :set filetype=trevalo

if exists('b:current_syntax')
  finish
endif

let s:cpo_save = &cpo
set cpo&vim

syntax case match

" When several items start at the same place, the one defined last wins, so
" the general ones come first: any operand word is a reference to a result ...
syntax match trevaloReference /\%(\s\)\@1<=[^ \t#:]\+/

" ... unless it is a number (an instruction or row number, or a constant).
syntax match trevaloNumber /\%(\s\)\@1<=[+-]\=[0-9]\+\%([ \t#]\|$\)\@=/

" The instruction name is the first word after the labels.
syntax match trevaloInstruction /\%(\%(^\|:\)\s*\)\@<=\%(const\|id\|input\|copy\|if\|left\|right\|sort\)\%([ \t#]\|$\)\@=/
syntax match trevaloOperator /\%(\%(^\|:\)\s*\)\@<=\%(!=\|<=\|>=\|[-+*\/%|&^=<>]\)\%([ \t#]\|$\)\@=/

" Every colon before the comment ends a label.
syntax match trevaloLabel /[^#: \t][^#:]\{-}\s*:/ contains=trevaloLabelColon
syntax match trevaloLabelColon /:/ contained

" Everything from the first # to the end of the line.
syntax match trevaloComment /#.*$/ contains=trevaloTodo,@Spell
syntax keyword trevaloTodo TODO FIXME XXX contained

highlight default link trevaloInstruction Statement
highlight default link trevaloOperator    Operator
highlight default link trevaloNumber      Number
highlight default link trevaloLabel       Label
highlight default link trevaloLabelColon  Delimiter
highlight default link trevaloReference   Identifier
highlight default link trevaloComment     Comment
highlight default link trevaloTodo        Todo

let b:current_syntax = 'trevalo'

let &cpo = s:cpo_save
unlet s:cpo_save
