' A script client of function.ReadWrite, written as hosts write them: create the object by
' its ProgID, pass variables by reference, check Err after each call (the script host
' prints nothing for a failed call) and print what came back. The object comes from the
' host's WScript.CreateObject: wine's VBScript CreateObject refuses every object that takes
' a site, as its script host offers no service provider to hand over.
Option Explicit
On Error Resume Next

Dim reader, serial, key, block, result
Set reader = WScript.CreateObject("function.ReadWrite")
Check "CreateObject"

result = reader.GetSerNum(serial)
Check "GetSerNum"
WScript.Echo "GetSerNum " & result & " " & serial

key = "FFFFFFFFFFFF"
result = reader.MF_Read(0, 4, 1, key, block)
Check "MF_Read"
WScript.Echo "MF_Read " & result & " " & key & " " & block

WScript.Echo "GetBuffer_STR " & reader.GetBuffer_STR()
Check "GetBuffer_STR"

Sub Check(what)
    If Err.Number <> 0 Then
        WScript.Echo what & " failed: " & Hex(Err.Number) & " " & Err.Description
        WScript.Quit 1
    End If
End Sub
