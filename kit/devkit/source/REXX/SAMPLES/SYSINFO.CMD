/* SYSINFO.CMD - boot drive, free space of every fixed drive, and the PATH */
call VyrLoadUtilities
say 'Boot drive:' VyrBootDrive()
drives = VyrDriveList('FIXED')
do i = 1 to words(drives)
   d = word(drives, i)
   parse value VyrDriveSpace(d) with free total label
   if free = '' then say left(d, 3) 'not ready'
   else say left(d, 3) right(free, 12) 'bytes free of' right(total, 12) ' ' label
end
say 'PATH:' value('PATH', , 'ENVIRONMENT')
exit 0
