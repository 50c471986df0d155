'''
A decoder for ZAP's tests only: stacked on uart, it raises on the first
data it is given, as a faulty stacked decoder would.
'''

from .pd import Decoder
