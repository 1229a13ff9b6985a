/* DIRLIST.CMD - a sorted list of the files below a directory, written to a file */
parse arg dir outfile
if dir = '' then dir = directory()
if outfile = '' then outfile = 'DIRLIST.TXT'
call VyrLoadUtilities
call VyrFindFiles dir'\*', 'files.', 'R'
call VyrSortStem 'files.'
if stream(outfile, 'C', 'QUERY EXISTS') \= '' then call VyrDeleteFile outfile
do i = 1 to files.0
   call lineout outfile, files.i
end
call lineout outfile
say files.0 'files listed in' outfile
exit 0
