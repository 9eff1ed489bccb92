/* Ends without a result. */
return
