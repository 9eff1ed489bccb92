/* Returns a single word. */
return 'only'
