/* Runs a shell command that creates the file named by its first word. */
marker = word(arg(1), 1)
address system 'touch' marker
return 'ran'
