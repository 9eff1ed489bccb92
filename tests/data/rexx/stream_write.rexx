/* Writes a line to the file named by its first word. */
marker = word(arg(1), 1)
call lineout marker, 'written'
call stream marker, 'c', 'close'
return 'ran'
