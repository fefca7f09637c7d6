// One strip of four vertices that covers the whole view, made from the vertex index alone:
// no vertex buffer, no input layout. Texture coordinate (0, 0) is the top-left texel.
struct Corner {
  float2 texcoord : TEXCOORD0;
  float4 position : SV_POSITION;
};

Corner main(uint index : SV_VERTEXID) {
  Corner corner;
  float u = float(index & 1);
  float v = float((index >> 1) & 1);
  corner.texcoord = float2(u, v);
  corner.position = float4((u - 0.5) + (u - 0.5), (v - 0.5) * -2.0, 0.0, 1.0);
  return corner;
}
