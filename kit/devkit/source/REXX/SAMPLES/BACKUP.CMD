/* BACKUP.CMD - copy the files changed since the last run */
parse arg source target
if source = '' | target = '' then do
   say 'usage: BACKUP source-directory target-directory'
   exit 1
end
call LoadSysFuncs
call SysFileTree source'\*', 'changed.', 'FSO', '+****'
do i = 1 to changed.0
   '@copy "'changed.i'"' target '>nul'
   if rc = 0 then '@attrib -a "'changed.i'"'
   else say 'could not copy' changed.i '(return code' rc')'
end
say changed.0 'files examined'
exit 0
