/* Returns its one argument exactly as received. */
return arg(1)
