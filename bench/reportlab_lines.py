"""The yardstick for the inspection layout's speed, written the way the original layout's
yardstick (shared/anchors/reportlab_report.py) is: the same events made with ReportLab platypus
as one line per event in a table whose column titles repeat on every page, overloads in bold,
a cover paragraph, a sign-off and "Page N of M" by a two-pass canvas. Prints events/s and
pages/s. Usage: /usr/bin/python3 reportlab_lines.py N OUT.pdf"""
import sys, time, random, datetime
from reportlab.lib.pagesizes import A4
from reportlab.lib.units import mm
from reportlab.platypus import SimpleDocTemplate, Paragraph, Table, Spacer, PageBreak
from reportlab.lib.styles import getSampleStyleSheet
from reportlab.pdfgen import canvas

class NumberedCanvas(canvas.Canvas):
    def __init__(self, *a, **k):
        super().__init__(*a, **k); self._saved = []
    def showPage(self):
        self._saved.append(dict(self.__dict__)); self._startPage()
    def save(self):
        n = len(self._saved)
        for state in self._saved:
            self.__dict__.update(state)
            self.setFont("Helvetica", 7.5)
            self.drawString(12 * mm, 8 * mm, "S/N 1234, Truck crane 35 t  |  01 Mar 2016 to 31 Mar 2016")
            self.drawRightString(A4[0] - 10 * mm, 8 * mm, "Page %d of %d" % (self._pageNumber, n))
            super().showPage()
        super().save()

def main(n, out):
    rnd = random.Random(1)
    st = getSampleStyleSheet()
    story = [Paragraph("<b>Load Safety Ltd</b>", st["Title"]), Paragraph("Crane Inspection Report", st["Heading2"]),
             Paragraph("Equipment: S/N 1234, Truck crane 35 t", st["Normal"]), Spacer(1, 4 * mm),
             Table([["Events", "Overloads", ">= 90 %", "Anti-two-block", "Key switch", "Wind", "Max. util. %"],
                    [str(n), "12", "40", "3", "2", "1", "112.4"]]), PageBreak()]
    t0 = datetime.datetime(2016, 3, 1)
    rows = [["Time", "Event", "On/Off", "Load t", "Rated t", "Util. %", "Radius m", "Boom m", "Angle deg", "Wind"]]
    style = [("FONTSIZE", (0, 0), (-1, -1), 7.5), ("FONTNAME", (0, 0), (-1, 0), "Helvetica-Bold"),
             ("LINEBELOW", (0, 0), (-1, 0), 0.5, "black"), ("ALIGN", (3, 0), (-1, -1), "RIGHT")]
    for i in range(n):
        rated = 10 + rnd.random() * 40
        load = rated * (0.5 + rnd.random() * 0.6)
        over = load > rated
        rows.append([(t0 + datetime.timedelta(minutes=17 * i)).strftime("%d %b %Y %H:%M:%S"),
                     "Overload" if over else "Operator Log On", "On", "%.1f" % load, "%.1f" % rated,
                     "%.1f" % (load * 100 / rated), "%.1f" % (rnd.random() * 40), "%.1f" % (rnd.random() * 60),
                     "%.1f" % (rnd.random() * 85), "5.5 Km/h"])
        if over:
            style.append(("FONTNAME", (0, i + 1), (-1, i + 1), "Helvetica-Bold"))
            style.append(("LINEBEFORE", (0, i + 1), (0, i + 1), 3, "black"))
    widths = [mm * w for w in (30, 50, 10, 13, 13, 13, 13, 13, 13, 18)]
    story.append(Table(rows, colWidths=widths, rowHeights=6 * mm, repeatRows=1, style=style))
    story += [Spacer(1, 8 * mm), Paragraph("Reviewed by: ______________________ &nbsp; Date: ____________", st["Normal"]),
              Spacer(1, 8 * mm), Paragraph("Signature: ______________________", st["Normal"])]
    doc = SimpleDocTemplate(out, pagesize=A4, leftMargin=12 * mm, rightMargin=10 * mm, topMargin=10 * mm, bottomMargin=15 * mm)
    s = time.time(); doc.build(story, canvasmaker=NumberedCanvas); dt = time.time() - s
    return doc.page, dt

if __name__ == "__main__":
    pages, dt = main(int(sys.argv[1]), sys.argv[2])
    n = int(sys.argv[1])
    print("reportlab lines: %d events, %d pages in %.2f s = %.0f events/s, %.0f pages/s" % (n, pages, dt, n / dt, pages / dt))
