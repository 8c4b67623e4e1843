" Programs for the trevalo vector machine.
autocmd BufNewFile,BufRead *.trv setfiletype trevalo
