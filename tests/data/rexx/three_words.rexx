/* Always returns the same three words. */
return 'x y z'
