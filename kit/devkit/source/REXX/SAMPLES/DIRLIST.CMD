/* DIRLIST.CMD - sorted list of the files below a directory */
parse arg dir outfile
if dir = '' then dir = directory()
if outfile = '' then outfile = 'DIRLIST.TXT'
call LoadSysFuncs
call SysFileTree dir'\*', 'files.', 'FS'
call SysStemSort 'files.'
call lineout outfile, , 1
do i = 1 to files.0
   call lineout outfile, files.i
end
call lineout outfile
say files.0 'files listed in' outfile
exit 0
