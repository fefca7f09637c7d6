// A build-time tool: compiles one HLSL shader to shader model 5.0 bytecode with D3DCompile and
// writes it as a C array, so that the host carries its shaders in its own read-only data.
//   compile_shader SOURCE.hlsl vs_5_0|ps_5_0 ArrayName OUTPUT.h
#include <d3dcompiler.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

static std::string ReadSource(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

static bool WriteArray(const char* path, const char* name, const unsigned char* bytes, size_t size) {
  FILE* out = std::fopen(path, "wb");
  if (!out) return false;
  std::fprintf(out, "// Written by compile_shader at build time. Do not edit.\n#pragma once\n\n");
  std::fprintf(out, "static const unsigned char %s[%zu] = {", name, size);
  for (size_t i = 0; i < size; i++) std::fprintf(out, "%s0x%02x,", i % 16 ? " " : "\n    ", bytes[i]);
  std::fprintf(out, "\n};\n");
  return std::fclose(out) == 0;
}

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: compile_shader SOURCE.hlsl vs_5_0|ps_5_0 ArrayName OUTPUT.h\n");
    return 2;
  }
  std::string source = ReadSource(argv[1]);
  if (source.empty()) {
    std::fprintf(stderr, "compile_shader: cannot read %s\n", argv[1]);
    return 1;
  }
  ID3DBlob* code = nullptr;
  ID3DBlob* errors = nullptr;
  HRESULT status = D3DCompile(source.data(), source.size(), argv[1], nullptr, nullptr, "main", argv[2],
                              D3DCOMPILE_ENABLE_STRICTNESS | D3DCOMPILE_OPTIMIZATION_LEVEL3, 0, &code,
                              &errors);
  if (errors) std::fprintf(stderr, "%.*s", (int)errors->GetBufferSize(), (const char*)errors->GetBufferPointer());
  if (status != S_OK || !code) {
    std::fprintf(stderr, "compile_shader: %s did not compile (0x%08lx)\n", argv[1], (unsigned long)status);
    return 1;
  }
  bool written = WriteArray(argv[4], argv[3], (const unsigned char*)code->GetBufferPointer(), code->GetBufferSize());
  code->Release();
  if (errors) errors->Release();
  if (!written) {
    std::fprintf(stderr, "compile_shader: cannot write %s\n", argv[4]);
    return 1;
  }
  return 0;
}
