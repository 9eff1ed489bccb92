/* Says a line, then stops with a syntax error. */
say 'about to fail'
x = (1
