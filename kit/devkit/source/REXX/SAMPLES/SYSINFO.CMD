/* SYSINFO.CMD - boot drive, free space per drive and the PATH */
call LoadSysFuncs
say 'Boot drive:' SysBootDrive()
drives = SysDriveMap('C:', 'USED')
do i = 1 to words(drives)
   d = word(drives, i)
   parse value SysDriveInfo(d) with . free total label
   say left(d, 3) right(free, 12) 'bytes free of' right(total, 12) ' ' label
end
say 'PATH:' value('PATH', , 'ENVIRONMENT')
exit 0
