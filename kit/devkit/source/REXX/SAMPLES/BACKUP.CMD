/* BACKUP.CMD - copies the files changed since the last backup, then marks them */
parse arg source target
if source = '' | target = '' then do
   say 'usage: BACKUP source-directory target-directory'
   exit 1
end
call VyrLoadUtilities
call VyrFindFiles source'\*', 'changed.', 'RC'
copied = 0
do i = 1 to changed.0
   if VyrCopyFile(changed.i, target) = 0 then do
      call VyrMarkBackedUp changed.i
      copied = copied + 1
   end
   else say 'could not copy' changed.i
end
say copied 'of' changed.0 'changed files copied to' target
exit 0
