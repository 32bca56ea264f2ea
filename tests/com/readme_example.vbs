Set reader = WScript.CreateObject("function.ReadWrite")
key = "FFFFFFFFFFFF"
result = reader.MF_Read(0, 4, 1, key, block)
If result = 0 Then WScript.Echo "card " & key & ", block 4: " & block
If result <> 0 Then WScript.Echo "MF_Read failed: " & result
