#!/usr/bin/python3
"""Dumps a workbook as lines a test can look for, read by a third-party reader: xlrd for ".xls"
(with its formatting), openpyxl for ".xlsx".

    sheets <name>|<name>...     active <index>
    width <sheet> <column> <width in 1/256 character (xls) or characters (xlsx)>
    cell <sheet> <row> <column> <s|n|e> <value>   (s text, n number, e empty)
    fill <sheet> <row> <column> <RRGGBB>          border <sheet> <row> <column> <style>
    filter <sheet> <range>

A second argument, rows separated by commas, limits the cells dumped to those rows.
"""
import sys


ROWS = {int(r) for r in sys.argv[2].split(",")} if len(sys.argv) > 2 else None


def xls(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    print("sheets " + "|".join(book.sheet_names()))
    active = [i for i in range(book.nsheets) if book.sheet_by_index(i).sheet_visible]
    print("active %d" % (active[0] if active else -1))
    for sheet in book.sheets():
        for column, info in sorted(sheet.colinfo_map.items()):
            print("width %s %d %d" % (sheet.name, column, info.width))
        for r in range(sheet.nrows):
            if ROWS is not None and r not in ROWS:
                continue
            for c in range(sheet.row_len(r)):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue  # padding of a ragged row, never written
                kind = {xlrd.XL_CELL_TEXT: "s", xlrd.XL_CELL_NUMBER: "n"}.get(cell.ctype, "e")
                print("cell %s %d %d %s %s" % (sheet.name, r, c, kind, cell.value))
                xf = book.xf_list[cell.xf_index]
                if xf.background.fill_pattern == 1:
                    rgb = book.colour_map[xf.background.pattern_colour_index]
                    print("fill %s %d %d %02X%02X%02X" % ((sheet.name, r, c) + tuple(rgb)))
                b = xf.border
                lines = (b.left_line_style, b.right_line_style, b.top_line_style,
                         b.bottom_line_style)
                colours = {book.colour_map.get(i) for i in (b.left_colour_index,
                           b.right_colour_index, b.top_colour_index, b.bottom_colour_index)}
                if lines == (1, 1, 1, 1) and colours == {(0, 0, 0)}:
                    print("border %s %d %d thin-black" % (sheet.name, r, c))
    for name in book.name_obj_list:
        if name.name == "_FilterDatabase":
            sheet = book.sheet_by_index(name.scope)
            area = name.area2d()
            print("filter %s R%dC%d:R%dC%d" % (sheet.name, area[1], area[3], area[2] - 1,
                                                area[4] - 1))


def xlsx(path):
    import openpyxl
    from openpyxl.utils import column_index_from_string
    book = openpyxl.load_workbook(path)
    print("sheets " + "|".join(book.sheetnames))
    print("active %d" % book.index(book.active))
    for sheet in book.worksheets:
        for letter, dim in sorted(sheet.column_dimensions.items()):
            if dim.width:
                for column in range(dim.min or column_index_from_string(letter),
                                    (dim.max or column_index_from_string(letter)) + 1):
                    print("width %s %d %.2f" % (sheet.title, column - 1, dim.width))
        for row in sheet.iter_rows():
            for cell in row:
                r, c = cell.row - 1, cell.column - 1
                if ROWS is not None and r not in ROWS:
                    continue
                value = cell.value
                kind = "e" if value is None else "s" if isinstance(value, str) else "n"
                if kind == "n":
                    value = float(value)  # whole numbers come back as int
                print("cell %s %d %d %s %s" % (sheet.title, r, c, kind,
                                                "" if value is None else value))
                if cell.fill.fill_type == "solid":
                    print("fill %s %d %d %s" % (sheet.title, r, c, cell.fill.fgColor.rgb[-6:]))
                sides = (cell.border.left, cell.border.right, cell.border.top, cell.border.bottom)
                if all(s.style == "thin" and s.color is not None and
                       s.color.rgb[-6:] == "000000" for s in sides):
                    print("border %s %d %d thin-black" % (sheet.title, r, c))
        if sheet.auto_filter.ref:
            print("filter %s %s" % (sheet.title, sheet.auto_filter.ref))


(xls if sys.argv[1].lower().endswith(".xls") else xlsx)(sys.argv[1])
