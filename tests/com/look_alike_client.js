// A JScript client of function.ReadWrite that writes look-alikes of hexadecimal digits
// (full-width digits and letters, an accented A) into the reader's user data. Each is refused
// with 10 and the byte written before stays. JScript passes no variables by reference, so
// the texts that come back are read with GetBuffer_STR.
var reader;
try {
    reader = WScript.CreateObject("function.ReadWrite");
    var ignored = "";
    WScript.Echo("WriteUserData 34: " + reader.WriteUserData(30, 1, "34"));
    var lookAlikes = [[0xFF11, 0xFF12], [0xFF21, 0xFF22], [0x0100, 0x42], [0x33, 0xFF15]];
    for (var i = 0; i < lookAlikes.length; ++i) {
        var text = String.fromCharCode(lookAlikes[i][0], lookAlikes[i][1]);
        WScript.Echo("WriteUserData U+" + lookAlikes[i][0].toString(16).toUpperCase() + " U+" +
                     lookAlikes[i][1].toString(16).toUpperCase() + ": " + reader.WriteUserData(30, 1, text));
    }
    WScript.Echo("ReadUserData: " + reader.ReadUserData(30, 1, ignored) + " " + reader.GetBuffer_STR());
} catch (e) {
    WScript.Echo("failed: " + (e.number >>> 0).toString(16).toUpperCase() + " " + e.description);
}
