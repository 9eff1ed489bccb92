/* The value of SCRPANEL_SECRET in the procedure's environment. */
return value('SCRPANEL_SECRET', , 'ENVIRONMENT')
