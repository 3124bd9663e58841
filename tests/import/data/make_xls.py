#!/usr/bin/python3
"""Writes the Excel 97-2003 workbooks the import tests read. Needs python3-xlwt (Debian).

The files are kept in the repository; run this again only to change them:
    /usr/bin/python3 make_xls.py
"""
import os
import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))


def sheet(book, name, rows):
    s = book.add_sheet(name)
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            if value is not None:
                s.write(r, c, value)


def recipients():
    book = xlwt.Workbook(encoding="utf-8")
    # Ten records: numeric cells that lost their 0, text cells, an empty number, an 8-digit
    # number, a number with its country code, a fraction.
    sheet(book, "名單", [
        ["姓名", "行動電話", "備註"],
        ["陳大文", 912345678, "numeric cell"],
        ["李小明", "0922333444", "text cell"],
        ["王五", None, "no number"],
        ["Eight", 12345678, "eight digits"],
        ["Country", 886912345678, "country code"],
        ["  Blank  ", " 933444555 ", "blanks around"],
        ["Fraction", 912.5, "fraction"],
        ["張三", "0987654321", None],
        [None, "0955666777", "no name"],
        ["最後", 911222333, "last"],
    ])
    sheet(book, "Eleven", [["Name", "Mobile"]] +
          [["p%d" % i, "0911000%03d" % i] for i in range(1, 12)])
    sheet(book, "My Sheet", [["姓名", "手機"], ["甲", "0912000001"], ["乙", 912000002]])
    sheet(book, "Empty", [["行動電話"]])
    book.save(os.path.join(HERE, "recipients.xls"))


if __name__ == "__main__":
    recipients()
