// Run right after the Tollmark door (the menu command GX tmarkup, this
// program compiled with mplc): the level the door wrote into line 15 of
// DOOR.SYS in the node's temp directory becomes the caller's level, with
// that level's settings. Callers the door did not validate keep theirs.
Uses CFG, USER

Var
  F     : File;
  Line  : String;
  Count : Byte;
  Level : Integer;
Begin
  GetThisUser;
  fAssign (F, CfgTempPath + 'DOOR.SYS', 66);
  fReset (F);
  If IoResult <> 0 Then Halt;
  For Count := 1 to 15 Do
    fReadLn (F, Line);
  fClose (F);
  Level := Str2Int(Line);
  If Level > UserSec Then
    UpUser (Level);
End.
