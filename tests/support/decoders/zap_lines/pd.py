import sigrokdecode as srd

class Decoder(srd.Decoder):
    api_version = 3
    id = 'zap_lines'
    name = 'ZAP lines'
    longname = 'Received lines as they came'
    desc = 'Each line of UART bytes as one annotation (for ZAP tests).'
    license = 'gplv2+'
    inputs = ['uart']
    outputs = []
    tags = ['Debug/trace']
    annotations = (
        ('line', 'Line'),
    )
    annotation_rows = (
        ('lines', 'Lines', (0,)),
    )

    def __init__(self):
        self.reset()

    def reset(self):
        self.line = bytearray()
        self.first = None

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)

    def decode(self, ss, es, data):
        ptype, rxtx, pdata = data
        if ptype != 'DATA':
            return
        value = pdata[0]
        if self.first is None:
            self.first = ss
        if value == 0x0D:
            text = self.line.decode('utf-8', 'replace')
            self.put(self.first, es, self.out_ann, [0, [text]])
            self.reset()
        else:
            self.line.append(value)
