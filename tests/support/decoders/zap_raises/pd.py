import sigrokdecode as srd

class Decoder(srd.Decoder):
    api_version = 3
    id = 'zap_raises'
    name = 'ZAP raises'
    longname = 'A stacked decoder that raises'
    desc = 'Raises on the first data it is given (for ZAP tests).'
    license = 'gplv2+'
    inputs = ['uart']
    outputs = []
    tags = ['Debug/trace']
    annotations = (
        ('note', 'Note'),
    )

    def reset(self):
        pass

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)

    def decode(self, ss, es, data):
        raise ValueError('zap_raises raised at sample %d' % ss)
