'''
A decoder for ZAP's tests only: stacked on uart, it shows each line of
received bytes (up to a carriage return) as one annotation, the bytes as
they came, control characters and all.
'''

from .pd import Decoder
