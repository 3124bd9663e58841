#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/: the files the tests
read (the language files, the .xls fixture) and small samples of each format as the tests build
them. Run again after a format changes; the fuzzers add their own finds to a separate folder."""
import io
import pathlib
import shutil
import zipfile

here = pathlib.Path(__file__).resolve().parent
root = here.parent
corpus = here / "corpus"


def put(target, name, data):
    folder = corpus / target
    folder.mkdir(parents=True, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    (folder / name).write_bytes(data)


def copy(target, source):
    folder = corpus / target
    folder.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(source, folder / source.name)


def xlsx(rows, shared=True):
    """A one-sheet workbook; strings shared or inline."""
    strings = []
    cells = []
    for r, row in enumerate(rows, 1):
        out = []
        for c, value in enumerate(row):
            ref = chr(ord("A") + c) + str(r)
            if isinstance(value, (int, float)):
                out.append(f'<c r="{ref}"><v>{value}</v></c>')
            elif shared:
                strings.append(value)
                out.append(f'<c r="{ref}" t="s"><v>{len(strings) - 1}</v></c>')
            else:
                out.append(f'<c r="{ref}" t="inlineStr"><is><t>{value}</t></is></c>')
        cells.append(f'<row r="{r}">{"".join(out)}</row>')
    sheet = ('<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats'
             '.org/spreadsheetml/2006/main"><sheetData>' + "".join(cells) + "</sheetData></worksheet>")
    sst = ('<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/'
           'spreadsheetml/2006/main">' + "".join(f"<si><t>{s}</t></si>" for s in strings) + "</sst>")
    workbook = ('<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats'
                '.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/'
                'officeDocument/2006/relationships"><sheets><sheet name="Sheet1" sheetId="1" '
                'r:id="rId1"/></sheets></workbook>')
    rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.'
            'openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://'
            'schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
            'Target="worksheets/sheet1.xml"/></Relationships>')
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.'
                   'openxmlformats.org/package/2006/content-types"/>')
        z.writestr("xl/workbook.xml", workbook)
        z.writestr("xl/_rels/workbook.xml.rels", rels)
        z.writestr("xl/worksheets/sheet1.xml", sheet)
        if shared:
            z.writestr("xl/sharedStrings.xml", sst)
    return buffer.getvalue()


def main():
    if corpus.exists():
        shutil.rmtree(corpus)
    key = "[HKEY_LOCAL_MACHINE\\software\\vokaK]"
    put("fuzz_registry_file", "settings.reg",
        f'Windows Registry Editor Version 5.00\r\n\r\n{key}\r\n"SB"="0912345678"\r\n'
        '"VW2A"="AB12-CH"\r\n"N"=dword:00000001\r\n"E"="a\\"b\\\\c"\r\n')
    put("fuzz_registry_file", "continued.reg",
        f'Windows Registry Editor Version 5.00\n\n{key}\n"B"=hex:01,02,\\\n  03\n"GR"="3.6.2"\n')
    put("fuzz_registry_file", "utf16.reg",
        ("\ufeffWindows Registry Editor Version 5.00\r\n\r\n" + key + '\r\n"WE"="notice"\r\n')
        .encode("utf-16-le"))

    for ini in sorted((root / "resources/lang").glob("*.ini")):
        copy("fuzz_language_file", ini)
    put("fuzz_language_file", "small.ini", "; comment\n[FormYU]\n1=\"Send\"\n2 = text \n[ewvv]\n1=x\n")

    put("fuzz_exchange_files", "run.txt", "Amy 0912345678,0922333444,\"Bo, Jr 0933111222\"\r\n")
    put("fuzz_exchange_files", "user.txt", "Amy,Taipei Road 1,0912345678\r\n")
    put("fuzz_exchange_files", "fle.txt",
        "Amy 0912345678 2026/12/13 10:00 Hello there\r\nBo 912345678 - - text\r\n")
    put("fuzz_exchange_files", "gle.txt", "\x01Amy\t0912345678\t2026/12/13\t10:00\tHello\tthere\n")

    # The first byte of an HTTP reply input is the piece size.
    put("fuzz_http_reply", "length", "\x05HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello")
    put("fuzz_http_reply", "chunked", "\x03HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
        "5;x=y\r\nhello\r\n0\r\nT: 1\r\n\r\n")
    put("fuzz_http_reply", "close", "\x40HTTP/1.0 200 OK\r\nConnection: close\r\n\r\nuntil the end")
    put("fuzz_http_reply", "nocontent", "\x01HTTP/1.1 204 No Content\r\n\r\n")

    for name, text in [("version", "VW11:3.6.2\r\n"), ("notice", "  PASS:notice text  "),
                       ("balance", "123.5 left"), ("host", " 127.0.0.5:18080\r\n"),
                       ("negative", "-4e3")]:
        put("fuzz_service_replies", name, text)

    put("fuzz_phrase_reply", "categories", "head</P><P>Greetings</P><P>Holidays</P>")
    put("fuzz_phrase_reply", "shifted", "x</P> gap <P>one</P><P>two</P>")

    put("fuzz_import_text", "fields.txt", "Amy 0912345678, 912345678\r\n\"Bo, Jr 0922333444\"\n0\n")
    put("fuzz_import_text", "utf16.txt", "\ufeffAmy 0912345678\r\n".encode("utf-16-le"))
    put("fuzz_import_text", "big5.txt", "王小明 0912345678\r\n".encode("big5"))
    put("fuzz_import_text", "tabs.txt", "王\t0922333444\r\n0912345678\t李\n\t\"a\tb\r\n0933444555\"\t,x\n")

    put("fuzz_import_csv", "comma.csv", "Name,Mobile\r\nAmy,0912345678\r\n\"Bo, Jr\",912345678\r\n")
    put("fuzz_import_csv", "semicolon.csv", "姓名;手機\n王;0912345678\n\"a\"\"b\";\"09\n1\"\n")
    # Quoted fields anywhere in a record, with separators, doubled quotes and line breaks inside.
    put("fuzz_import_csv", "quoted.csv", "\"Title\",\"Name\",\"Mobile\"\r\n\"\",\"Amy\",\"0912\r\n345678\"\r\n"
        "x,\"say \"\"hi\"\", \"\"\"\",\"a\nb\rc\"\r\"\"\"\"x\"y\"\r\n")
    put("fuzz_import_csv", "bom-big5.csv", b"\xef\xbb\xbf" + "\"姓名\",\"備註\"\n\"王\",\"一\n二\"\n".encode())
    put("fuzz_import_csv", "big5.csv", "\"姓名\",\"備註\"\r\n\"陳\",\"一\r\n二\"\r\n".encode("big5"))
    put("fuzz_import_csv", "gbk.csv", "\"姓名\",\"备注\"\r\n\"张\",\"一\r\n二\"\r\n".encode("gbk"))
    put("fuzz_import_csv", "utf16.csv", "\ufeff\"Name\",\"Note\"\r\n\"Amy\",\"a\r\nb\"\r\n".encode("utf-16-le"))

    copy("fuzz_import_xls", root / "tests/import/data/recipients.xls")

    put("fuzz_import_xlsx", "shared.xlsx", xlsx([["Name", "Mobile"], ["Amy", "0912345678"],
                                                 ["Bo", 912345678]]))
    put("fuzz_import_xlsx", "inline.xlsx", xlsx([["姓名", "手機"], ["王", "0912345678"]], shared=False))

    put("fuzz_import_vcard", "v3.vcf", "BEGIN:VCARD\nVERSION:3.0\nFN:Amy\nTEL;TYPE=CELL:912345678\n"
        "END:VCARD\nBEGIN:VCARD\nVERSION:3.0\nN:Lee;Bo;;;\nTEL;TYPE=HOME:0223456789\nEND:VCARD\n")
    put("fuzz_import_vcard", "v21.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=BIG5;ENCODING="
        "QUOTED-PRINTABLE:=A4=FD=\r\n=A4p\r\nTEL;CELL:0912345678\r\nEND:VCARD\r\n")
    put("fuzz_import_vcard", "v4.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Amy\r\n Lee\r\n"
        "TEL;TYPE=\"cell,voice\";VALUE=uri:tel:+886-912-345-678\r\nEND:VCARD\r\n")

    put("fuzz_import_contacts_csv", "outlook.csv",
        "First Name,Middle Name,Last Name,Mobile Phone\r\nAmy,,Lee,0912345678\r\n")
    put("fuzz_import_contacts_csv", "named.csv", "Name,E-mail Address,Mobile Phone\nBo,b@x,912345678\n")
    # The exports of real programs that the import tests read.
    for export in sorted((root / "tests/import/data/contacts").glob("*.csv")):
        copy("fuzz_import_contacts_csv", export)
    copy("fuzz_import_vcard", root / "tests/import/data/contacts/apple.vcf")
    put("fuzz_import_vcard", "birthdays.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A\r\nBDAY:--0322\r\n"
        "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nFN:B\r\nBDAY:19800322\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:C\r\nBDAY;VALUE=text:circa 1800\r\nEND:VCARD\r\n")

    put("fuzz_cli_recipients", "list.txt",
        "\ufeff0912345678,Amy\n\n+886 (912) 345-678 , Bo\nnot a number,x\n0922333444\n")

    put("fuzz_emulator_request", "get", "GET /VOKA_WEB/VW11.ASP?VW2A=AB12&sms_mv=BIG5 HTTP/1.1\r\n"
        "Host: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n")
    put("fuzz_emulator_request", "post", "POST /a%20b HTTP/1.0\r\nContent-Length: 3\r\n\r\nabc")
    put("fuzz_emulator_request", "absolute", "GET http://127.0.0.1:18080/x?y=1 HTTP/1.1\r\n"
        "Transfer-Encoding: chunked\r\n\r\n")

    put("fuzz_emulator_query", "send", "SB=%A4%A4+%A4%E5&VW2A=AB12-CH&sms_mv=GB2&DA=0912345678")
    put("fuzz_emulator_query", "repeat", "a=1&A=2&&=x&b&c=%zz%4")


if __name__ == "__main__":
    main()
