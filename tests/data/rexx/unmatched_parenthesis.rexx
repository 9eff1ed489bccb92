/* Syntax error 36: unmatched parenthesis. */
say (1 + 2
return 'never'
