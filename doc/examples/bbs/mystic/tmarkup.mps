// Run after the Tollmark door (a menu command that executes this MPL
// program, compiled with mplc): the level the door wrote into line 15 of
// DOOR.SYS in the node's temp directory becomes the caller's level.
Uses CFG, USER

Var
  F     : File;
  Line  : String;
  Count : Byte;
  Level : Integer;
Begin
  fAssign (F, CfgTempPath + 'door.sys', 66);
  fReset (F);
  If IoResult <> 0 Then Halt;
  For Count := 1 to 15 Do
    fReadLn (F, Line);
  fClose (F);
  Level := Str2Int(Line);
  If Level > UserSec Then
    UpUser (Level);
End.
